#!/usr/bin/python3
# The fleet page's --since in a real browser (headless Chromium): the fleet of changes/
# (make-changes.sh: real reports before, the known edits after), with hostile texts in values
# that changed on one side or the other (a volume label, an OS line, a processor, a Machine
# Name that are HTML):
#  - the section "What changed since ..." counts the machines changed, new and gone, and lists
#    each change (the machine, the fact, before -> after) by kind, the biggest first: the
#    memory total, the processor, a fixed drive added, gone or resized, the OS line, a machine
#    new or gone, then the rest; the live figures, changed everywhere, are not listed;
#  - the hostile texts show as text: no script of theirs runs, with the page's
#    Content-Security-Policy and without it; no console error and no request but the file;
#  - the closing line and exit code are those of --changes.
# Usage: since-test.py CORVALE-MERGE CHANGES-FIXTURES WORK-FOLDER
# Ends with exit code 77 ("SKIPPED: ...") where Chromium or Selenium is not installed.
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

program, fixtures, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
why = browser.missing()
if why:
    print('SKIPPED: ' + why)
    sys.exit(77)

from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAILED: ' + what)


def read(side, name):
    return open(os.path.join(fixtures, side, name), 'rb').read()


def edit(text, pattern, new):
    """The first match of pattern (its group 1 kept) replaced; a report without it is a fault
    of this test."""
    changed, n = re.subn(pattern, lambda m: m.group(1) + new, text, count=1)
    assert n == 1, pattern
    return changed


def value(text, pattern):
    return re.search(pattern, text).group(1).decode('cp1252')


# The two sides, dated a week apart, with the hostile edits: PC-07's D: label and PC-08's OS
# line in after, PC-09's processor in before, and a machine named as HTML on both sides whose
# memory changed.
SCRIPT, IMG, PROCESSOR, NAME = ('<script>alert(1)</script>', '<img src=x onerror=alert(2)>',
                                '<script>alert(3)</script>', '<img src=y onerror=alert(4)>')
shutil.rmtree(work, ignore_errors=True)
now = int(time.time())
dates = {'before': now - 7 * 86400 - 3600, 'after': now - 3600}
for side in ('before', 'after'):
    os.makedirs(os.path.join(work, side))
    for name in sorted(os.listdir(os.path.join(fixtures, side))):
        shutil.copyfile(os.path.join(fixtures, side, name), os.path.join(work, side, name))
hostile = {
    ('after', 'pc-07.txt'): edit(read('after', 'pc-07.txt'), rb'(\t\t Volume Name: )Data', SCRIPT.encode()),
    ('after', 'pc-08.txt'): edit(read('after', 'pc-08.txt'), rb'(- OS Version :\r\n\t )[^\r]*', IMG.encode()),
    ('before', 'pc-09.txt'): edit(read('before', 'pc-09.txt'), rb'(\t Processor Name : )[^\r]*', PROCESSOR.encode()),
    ('before', 'html.txt'): edit(read('before', 'pc-10.txt'), rb'(\t Machine Name : )[^\r]*', NAME.encode()),
    ('after', 'html.txt'): edit(edit(read('after', 'pc-10.txt'), rb'(\t Machine Name : )[^\r]*', NAME.encode()),
                                rb'(Total Physical Memory: )[^\r]*', b'4.00 GB'),
}
for (side, name), text in hostile.items():
    open(os.path.join(work, side, name), 'wb').write(text)
for side in ('before', 'after'):
    for name in os.listdir(os.path.join(work, side)):
        os.utime(os.path.join(work, side, name), (dates[side], dates[side]))
stamp = {side: time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t)) for side, t in dates.items()}

# What the section must list, in its order: kind, then machine, then the machine's facts in
# report order.
ARROW = '\u2192'
memory = r'Total Physical Memory: ([^\r]*)'.encode()
e_total = value(read('before', 'pc-03.txt'), rb'(?s)-Drive: E:\\.*?Bytes Total ([^\r]*)')
expected = [
    [NAME, 'General/Memory Information/Total Physical Memory', value(read('before', 'pc-10.txt'), memory), ARROW, '4.00 GB'],
    ['PC-01', 'General/Memory Information/Total Physical Memory', value(read('before', 'pc-01.txt'), memory), ARROW,
     '7.95 GB'],
    ['PC-09', 'General/Processor/Processor Name', PROCESSOR, ARROW, value(read('after', 'pc-09.txt'),
                                                                          rb'Processor Name : ([^\r]*)')],
    ['PC-02', 'Disk/E:', '(none)', ARROW, 'Fixed Disk, ' + e_total],
    ['PC-03', 'Disk/E:', 'Fixed Disk, ' + e_total, ARROW, '(none)'],
    ['PC-04', 'Disk/D:/Bytes Total', '119.00 GB', ARROW, '238.00 GB'],
    ['PC-05', 'General/OS Version', 'Windows 6.1 (Build 7601) Service Pack 1', ARROW, 'Windows 10.0 (Build 19045) '],
    ['PC-08', 'General/OS Version', value(read('before', 'pc-08.txt'), rb'- OS Version :\r\n\t ([^\r]*)'), ARROW, IMG],
    ['PC-06', '(no longer reports)', 'pc-06.txt, ' + stamp['before'], ARROW, '(none)'],
    ['PC-13', '(a new machine)', '(none)', ARROW, 'pc-13.txt, ' + stamp['after']],
    ['PC-07', 'Disk/D:/Volume Name', 'Data', ARROW, SCRIPT],
]

page = os.path.join(work, 'fleet.html')
run = subprocess.run([program, '--html', page, '--since', os.path.join(work, 'before'), os.path.join(work, 'after')],
                     capture_output=True, text=True, timeout=60)
check(run.returncode == 0, 'exit code %d, expected 0: %s' % (run.returncode, run.stderr))
check(run.stderr == 'corvale-merge: 12 machines compared, 9 changed, 1 new, 1 gone; 26 reports merged, 0 skipped, '
      '0 refused, 0 older left out\n', 'closing line: ' + run.stderr)

TABLE = ("return Array.from(document.querySelectorAll(arguments[0] + ' tbody tr'))"
         ".map(function (r) { return Array.from(r.cells).map(function (c) { return c.textContent; }); });")
# The page's script elements by type (sorted) and its images: its own are one script and its
# data blocks (its texts and its machines), which no browser runs.
OWN = ("return [Array.from(document.scripts).map(function (s) { return s.type; }).sort(),"
       " document.images.length];")


def no_alert(driver, what):
    try:
        text = driver.switch_to.alert.text
        check(False, '%s: an alert ran: %s' % (what, text))
    except NoAlertPresentException:
        pass


def the_section(driver, what):
    no_alert(driver, what)
    check(driver.execute_script(OWN) == [['', 'application/json', 'application/json'], 0],
          '%s: scripts or images that are not the page\'s own: %s' % (what, driver.execute_script(OWN)))
    heading = driver.find_element(By.ID, 'since').text
    check(heading == 'What changed since ' + os.path.join(work, 'before'), '%s: heading %r' % (what, heading))
    figures = {i: driver.find_element(By.ID, 'since-' + i).text for i in ('changed', 'new', 'gone', 'compared')}
    check(figures == {'changed': '9', 'new': '1', 'gone': '1', 'compared': '12'}, '%s: counts %s' % (what, figures))
    rows = driver.execute_script(TABLE, '#changes')
    check(rows == expected, '%s: the changes:\n  %s\nexpected\n  %s' % (what, rows, expected))
    # Near the top: after the figures, before the charts.
    order = driver.execute_script(
        "var h = Array.from(document.querySelectorAll('h2')).map(function (e) { return e.textContent; });"
        "return [document.getElementById('machines').compareDocumentPosition(document.getElementById('since')) & 4,"
        " h.indexOf('The fleet') - h.indexOf(arguments[0])];", 'What changed since ' + os.path.join(work, 'before'))
    check(order == [4, 1], '%s: the section is not between the figures and the charts: %s' % (what, order))


def requests(driver):
    import json
    urls = []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            urls.append(message['params']['request']['url'])
    return urls


url = 'file://' + page
driver = browser.start(logs=True)
try:
    driver.get(url)
    driver.execute_async_script(browser.TWO_FRAMES)
    the_section(driver, 'the page')
    driver.save_screenshot(os.path.join(work, 'since-page.png'))
    errors = [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE']
    check(errors == [], 'console errors: %s' % errors)
    sent = requests(driver)
    check(sent == [url], 'requests: %s' % sent)

    # Without the policy, escaping alone keeps the hostile texts text.
    bare = os.path.join(work, 'no-policy.html')
    html = open(page, encoding='utf-8').read()
    stripped = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n', '', html)
    check(stripped != html, 'the page has its policy')
    open(bare, 'w', encoding='utf-8').write(stripped)
    driver.get('file://' + bare)
    driver.execute_async_script(browser.TWO_FRAMES)
    the_section(driver, 'the page without its policy')
finally:
    driver.quit()

print('%d checks failed' % len(failures) if failures else 'the page with --since: every check passed')
sys.exit(1 if failures else 0)
