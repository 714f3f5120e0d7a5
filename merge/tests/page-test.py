#!/usr/bin/python3
# The fleet page in a real browser (headless Chromium), made from a small fleet of real reports
# (merge/tests/fleet, written by Corvale.exe under Wine: see make-fleet.sh):
#  - the figures, charts and lists equal those this test computes from the reports themselves;
#  - a click on a column's header sorts the table, the filter box narrows it, and with scripts
#    off the table is a plain table with every machine; a fleet of 12,000 machines is all in the
#    table (filter, sort and count over every one), and with scripts off its first 10,000;
#  - no console error, and no request but the file itself;
#  - the hostile texts (volume labels and a machine name that are HTML) show as text, no script
#    of theirs runs even where the page's Content-Security-Policy is taken out, and the policy
#    itself stops a script and loads that get into the page;
#  - a screenshot at 1280x900, kept as the README's picture (docs/fleet-page.png).
# Usage: page-test.py CORVALE-MERGE FLEET-FOLDER WORK-FOLDER
# Ends with exit code 77 ("SKIPPED: ...") where Chromium or Selenium is not installed.
import decimal
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

program, fleet, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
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


# The fleet: the real reports, each with a last-write time (its Report Time) of the test's
# choosing. lab-pc.txt comes from host ws-102 too and is the newer of the two, so --latest
# shows WS-102 by it; ws-104.txt is 30 days old. forged.txt is ws-103.txt with only its
# Machine Name line changed: Windows gives no such name (Wine turned the host name <b>x</b>&amp;
# into _B_X__B_&AMP_), but anyone who can write to the share can write such a file.
# junk.txt goes wrong after its first line (skipped), long.txt has a line past the bound
# (refused), and README.txt is a note, not a report (set aside).
shutil.rmtree(work, ignore_errors=True)
folder = os.path.join(work, 'fleet')
os.makedirs(folder)
now = int(time.time())
ages = {'ws-101.txt': 3600, 'ws-102.txt': 3 * 3600, 'lab-pc.txt': 2 * 3600, 'ws-103.txt': 5 * 3600,
        'ws-104.txt': 30 * 86400, 'hostile.txt': 4 * 3600, 'forged.txt': 6 * 3600}
for name in ages:
    if name != 'forged.txt':
        shutil.copyfile(os.path.join(fleet, name), os.path.join(folder, name))
forged = open(os.path.join(fleet, 'ws-103.txt'), 'rb').read()
forged = re.sub(rb'(\t Machine Name : )[^\r]*', rb'\1<script>alert(3)</script>', forged, count=1)
open(os.path.join(folder, 'forged.txt'), 'wb').write(forged)
SEPARATOR = b'-' * 69 + b'\r\n'
open(os.path.join(folder, 'junk.txt'), 'wb').write(SEPARATOR + b'junk\r\n')
open(os.path.join(folder, 'long.txt'), 'wb').write(SEPARATOR + b'x' * 17000 + b'\r\n')
open(os.path.join(folder, 'README.txt'), 'wb').write(b'The reports of the second floor.\r\n')
for name, age in ages.items():
    os.utime(os.path.join(folder, name), (now - age, now - age))


# The reports as this test reads them, independently of the program.
def size(text):
    number, unit = text.split(' ')
    power = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'].index(unit)
    return int((decimal.Decimal(number.replace(',', '')) * 1024 ** power).to_integral_value(decimal.ROUND_HALF_EVEN))


def read_report(path):
    lines = open(path, 'rb').read().decode('cp1252').split('\r\n')
    report = {'file': os.path.basename(path), 'time': int(os.stat(path).st_mtime), 'drives': []}
    for i, line in enumerate(lines):
        if line == '- OS Version :':
            report['os'] = lines[i + 1][2:].rstrip(' ')
        for label, key in (('\t Machine Name : ', 'machine'), ('\t Processor Name : ', 'processor'),
                           ('\t Total Physical Memory: ', 'memory')):
            if line.startswith(label) and key not in report:
                report[key] = line[len(label):].rstrip(' ')
        drive = re.match(r'-Drive: ([A-Z]):\\(?: \((.*)\))?$', line)
        if drive:
            report['drives'].append({'letter': drive.group(1) + ':', 'type': drive.group(2) or ''})
        elif report['drives'] and line.startswith('\t\t Volume Name: '):
            report['drives'][-1]['label'] = line[len('\t\t Volume Name: '):].rstrip(' ')
        elif report['drives'] and line.startswith('\t\t Bytes Total '):
            report['drives'][-1]['total'] = line[len('\t\t Bytes Total '):]
        elif report['drives'] and line.startswith('\t\t Bytes Free '):
            report['drives'][-1]['free'] = line[len('\t\t Bytes Free '):]
    return report


reports = [read_report(os.path.join(folder, name)) for name in sorted(ages)]
newest = {}
for r in sorted(reports, key=lambda r: r['file']):  # path order: of two equally new, the later
    if r['machine'] not in newest or r['time'] >= newest[r['machine']]['time']:
        newest[r['machine']] = r
machines = sorted(newest.values(), key=lambda r: r['machine'])
fixed = [(m, d) for m in machines for d in m['drives'] if d['type'] == 'Fixed Disk']


def share(d):
    return size(d['free']) / size(d['total'])


low = sorted([(m, d) for m, d in fixed if share(d) < 0.10], key=lambda md: (share(md[1]), md[0]['machine']))
stale = sorted([m for m in machines if m['time'] < now - 7 * 86400], key=lambda m: m['time'])


def bands(values):
    counts = {}
    for v in values:
        counts[v] = counts.get(v, 0) + 1
    return counts


def free_band(d):
    s = share(d)
    return 'under 5 %' if s < 0.05 else '5 to 10 %' if s < 0.10 else '10 to 25 %' if s < 0.25 else '25 % or more'


def memory_band(text):
    names = ['1 GB or less', '1 to 2 GB', '2 to 4 GB', '4 to 8 GB', '8 to 16 GB', '16 to 32 GB',
             '32 to 64 GB', 'over 64 GB']
    band = 0
    while band < 7 and size(text) > 1024 ** 3 << band:
        band += 1
    return names[band]


def utc(seconds):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(seconds))


# The page, with --latest.
page = os.path.join(work, 'fleet.html')
run = subprocess.run([program, '--latest', '--html', page, folder], capture_output=True, text=True, timeout=60)
check(run.returncode == 1, 'exit code %d, expected 1 (a file skipped, one refused): %s' % (run.returncode, run.stderr))
check(run.stderr.endswith('corvale-merge: 6 reports merged, 1 skipped, 1 refused, 1 older left out, '
                          '1 set aside (not a report)\n'),
      'closing line: ' + run.stderr)
url = 'file://' + os.path.abspath(page)

TABLE = ("return Array.from(document.querySelectorAll(arguments[0] + ' tbody tr'))"
         ".map(function (r) { return Array.from(r.cells).map(function (c) { return c.textContent; }); });")
BARS = ("return Array.from(document.querySelectorAll(arguments[0] + ' g.bar')).map(function (g) {"
        "  return [g.querySelector('title').textContent, g.querySelector('text.count').textContent]; });")


# The page's script elements by type (sorted) and its images: its own are one script and its
# data blocks (its texts and its machines), which no browser runs.
OWN = ("return [Array.from(document.scripts).map(function (s) { return s.type; }).sort(),"
       " document.images.length];")


def chart(driver, selector):
    return {label: int(count.split(' ')[0].replace(',', '')) for label, count in driver.execute_script(BARS, selector)}


def no_alert(driver, what):
    try:
        text = driver.switch_to.alert.text
        check(False, '%s: an alert ran: %s' % (what, text))
    except NoAlertPresentException:
        pass


def requests(driver):
    """The requests the page made, and those of them that the Content-Security-Policy stopped
    (Chromium logs a request that the policy blocks, then its failure with the reason)."""
    urls, blocked = {}, []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            urls[message['params']['requestId']] = message['params']['request']['url']
        elif message['method'] == 'Network.loadingFailed' and message['params'].get('blockedReason') == 'csp':
            blocked.append(urls.get(message['params']['requestId']))
    return list(urls.values()), blocked


driver = browser.start(logs=True)
try:
    driver.get(url)
    driver.execute_async_script(browser.TWO_FRAMES)
    no_alert(driver, 'the page')
    shot = os.path.join(work, 'fleet-page.png')
    driver.save_screenshot(shot)
    with open(shot, 'rb') as f:
        head = f.read(24)
    dimensions = (int.from_bytes(head[16:20], 'big'), int.from_bytes(head[20:24], 'big'))
    check(dimensions == (1280, 900), 'screenshot of %dx%d, not 1280x900' % dimensions)

    figures = {i: driver.find_element(By.ID, i).text for i in
               ('machines', 'merged', 'skipped', 'refused', 'older', 'newest', 'oldest')}
    check(figures == {'machines': str(len(machines)), 'merged': '6', 'skipped': '1', 'refused': '1', 'older': '1',
                      'newest': utc(max(m['time'] for m in machines)),
                      'oldest': utc(min(m['time'] for m in machines))}, 'figures: %s' % figures)
    left_out = driver.execute_script("return document.getElementById('left-out').textContent;")
    check('junk.txt' in left_out and 'long.txt' in left_out and 'line longer than 16 KiB' in left_out
          and 'README.txt' in left_out and 'not a report' in left_out,
          'the files left out: ' + left_out)

    expected_charts = {
        '#chart-os': bands(m['os'] for m in machines),
        '#chart-processor': bands(m['processor'] for m in machines),
        '#chart-free': bands(free_band(d) for m, d in fixed),
        '#chart-memory': bands(memory_band(m['memory']) for m in machines),
    }
    for selector, expected in expected_charts.items():
        shown = {label: count for label, count in chart(driver, selector).items() if count > 0}
        check(shown == expected, '%s: %s, expected %s' % (selector, shown, expected))

    rows = driver.execute_script(TABLE, '#low-space')
    expected = [[m['machine'], d['letter'], d.get('label', ''), d['free'], d['total'],
                 '%.1f %%' % (share(d) * 100), m['file']] for m, d in low]
    check(rows == expected, 'low-space list: %s, expected %s' % (rows, expected))
    # The hostile label is on it, as text (the drive of 4 % free).
    check(any(r[2] == '<script>alert(1)</script>' for r in rows), 'hostile label not on the low-space list')

    rows = driver.execute_script(TABLE, '#stale')
    expected = [[m['machine'], utc(m['time']), str((now - m['time']) // 86400), m['file']] for m in stale]
    check(len(stale) == 1 and rows == expected, 'stale list: %s, expected %s' % (rows, expected))

    rows = driver.execute_script(TABLE, '#shared-names')
    check(len(rows) == 1 and rows[0][:3] == ['WS-102', '2', 'lab-pc.txt' + utc(now - ages['lab-pc.txt'])]
          and rows[0][3] == 'ws-102.txt', 'shared names: %s' % rows)

    # All machines: one row each, by its newest report; the hostile texts as text.
    rows = driver.execute_script(TABLE, '#all')
    check(sorted((r[0], r[6]) for r in rows) == sorted((m['machine'], m['file']) for m in machines),
          'all machines: %s' % [(r[0], r[6]) for r in rows])
    everything = ' '.join(' '.join(r) for r in rows)
    for text in ('<script>alert(1)</script>', '<img src=x onerror=alert(2)>', '<script>alert(3)</script>',
                 '_B_X__B_&AMP_'):
        check(text in everything, 'not shown as text: ' + text)
    check(driver.execute_script(OWN) == [['', 'application/json', 'application/json'], 0],
          'scripts or images that are not the page\'s own: %s' % driver.execute_script(OWN))

    # A click on a header sorts by that column, a second click the other way.
    heads = driver.find_elements(By.CSS_SELECTOR, '#all thead th')
    times = sorted(utc(m['time']) for m in machines)
    for clicks, order in ((1, times), (2, times[::-1])):
        heads[5].click()
        got = [r[5] for r in driver.execute_script(TABLE, '#all')]
        check(got == order, 'sorted by Report Time (%d clicks): %s' % (clicks, got))
    heads[4].click()  # Drives: by each machine's fullest fixed drive
    keys = driver.execute_script("return Array.from(document.querySelectorAll('#all tbody tr'))"
                                 ".map(function (r) { return Number(r.cells[4].getAttribute('data-v')); });")
    least = sorted(min(share(d) for d in m['drives'] if d['type'] == 'Fixed Disk') for m in machines)
    check(len(keys) == len(machines) and all(abs(a - b) < 1e-6 for a, b in zip(keys, least)),
          'sorted by Drives: %s, expected %s' % (keys, least))

    # The filter box shows only the rows that hold its text.
    box = driver.find_element(By.ID, 'filter')
    box.send_keys('service pack')
    shown = [r[0] for r, hidden in zip(driver.execute_script(TABLE, '#all'), driver.execute_script(
        "return Array.from(document.querySelectorAll('#all tbody tr')).map(function (r) { return r.hidden; });"))
        if not hidden]
    expected = [m['machine'] for m in machines if 'service pack' in m['os'].lower()]
    check(sorted(shown) == sorted(expected) and 0 < len(expected) < len(machines),
          'filtered: %s, expected %s' % (shown, expected))
    check(driver.find_element(By.ID, 'shown').text == '%d of %d shown' % (len(expected), len(machines)),
          'filter count: ' + driver.find_element(By.ID, 'shown').text)
    box.clear()
    box.send_keys('x')
    box.send_keys('\b')
    check(driver.execute_script("return document.querySelectorAll('#all tbody tr:not([hidden])').length;")
          == len(machines), 'an empty filter does not show every row')

    errors = [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE']
    check(errors == [], 'console errors: %s' % errors)
    sent, blocked = requests(driver)
    check(sent == [url] and blocked == [], 'requests: %s' % sent)
    no_alert(driver, 'the page, after sorting and filtering')

    # Without the policy, escaping alone keeps the hostile texts text.
    bare = os.path.join(work, 'no-policy.html')
    html = open(page, encoding='utf-8').read()
    open(bare, 'w', encoding='utf-8').write(re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n', '', html))
    driver.get('file://' + bare)
    driver.execute_async_script(browser.TWO_FRAMES)
    no_alert(driver, 'the page without its policy')
    check(driver.execute_script(OWN) == [['', 'application/json', 'application/json'], 0],
          'without the policy: scripts or images that are not the page\'s own')

    # The policy stops what escaping would not have to: a script and loads put into the page.
    probe = os.path.join(work, 'injected.html')
    open(probe, 'w', encoding='utf-8').write(html.replace(
        '</body>', '<img src="http://127.0.0.1:9/probe.png"><script>window.injected = 1;</script>'
        '<link rel="stylesheet" href="http://127.0.0.1:9/probe.css"></body>'))
    driver.get_log('performance')
    driver.get_log('browser')
    driver.get('file://' + probe)
    driver.execute_async_script(browser.TWO_FRAMES)
    check(driver.execute_script('return window.injected;') is None, 'an injected script ran')
    sent, blocked = requests(driver)
    check(sorted(sent) == sorted(['file://' + probe] + blocked) and len(blocked) == 2,
          'injected loads not stopped by the policy: requested %s, stopped %s' % (sent, blocked))
    blocked = [e['message'] for e in driver.get_log('browser') if 'Content Security Policy' in e['message']]
    check(len(blocked) >= 2, 'the policy did not report the injected script and loads: %s' % blocked)
finally:
    driver.quit()

# Scripts off: a plain table with every machine (of these few), and no filter box.
driver = browser.start(scripts=False)
try:
    driver.get(url)
    rows = [r for r in driver.find_elements(By.CSS_SELECTOR, '#all tbody tr') if r.is_displayed()]
    check(len(rows) == len(machines), 'scripts off: %d rows shown of %d' % (len(rows), len(machines)))
    check(driver.find_elements(By.ID, 'filter') == [], 'scripts off: a filter box that cannot work')
finally:
    driver.quit()

# A name that shows as another, and a refused newer report, in the browser: mimic.txt names its
# machine U+202E "101-SW" (read as UTF-8, it shows as "WS-101"), and newer.txt is WS-101's
# newest report with a line past the bound (refused). WS-101 is shown by ws-101.txt; the mimic
# is a machine of its own, shown as \u202E101-SW, and listed beside WS-101 as a name more than
# one file gives; no format character reaches the text the browser draws.
odd = os.path.join(work, 'odd')
os.makedirs(odd)
real = open(os.path.join(fleet, 'ws-101.txt'), 'rb').read()
open(os.path.join(odd, 'ws-101.txt'), 'wb').write(real)
mimic = re.sub(rb'(\t Machine Name : )[^\r]*', '\\g<1>\u202e101-SW'.encode('utf-8'), real, count=1)
open(os.path.join(odd, 'mimic.txt'), 'wb').write(mimic)
open(os.path.join(odd, 'newer.txt'), 'wb').write(real.replace(b'\t Path: ', b'\t Path: ' + b'x' * 17000, 1))
for name, age in (('ws-101.txt', 7200), ('mimic.txt', 3600), ('newer.txt', 60)):
    os.utime(os.path.join(odd, name), (now - age, now - age))
odd_page = os.path.join(work, 'odd.html')
run = subprocess.run([program, '--latest', '--codepage', '65001', '--html', odd_page, odd],
                     capture_output=True, text=True, timeout=60)
check(run.returncode == 1 and 'newer.txt: line ' in run.stderr and run.stderr.endswith(
      'corvale-merge: 2 reports merged, 0 skipped, 1 refused, 0 older left out\n'),
      'a name that shows as another: exit %d %s' % (run.returncode, run.stderr))
driver = browser.start()
try:
    driver.get('file://' + odd_page)
    driver.execute_async_script(browser.TWO_FRAMES)
    rows = driver.execute_script(TABLE, '#all')
    check(sorted((r[0], r[6]) for r in rows) == [('WS-101', 'ws-101.txt'), ('\\u202E101-SW', 'mimic.txt')],
          'a name that shows as another, all machines: %s' % [(r[0], r[6]) for r in rows])
    rows = driver.execute_script(TABLE, '#shared-names')
    check(len(rows) == 1 and rows[0][0] == 'WS-101\\u202E101-SW' and rows[0][1] == '2'
          and rows[0][2].startswith('mimic.txt') and rows[0][3] == 'ws-101.txt',
          'a name that shows as another, shared names: %s' % rows)
    text = driver.execute_script('return document.body.innerText;')
    check(not re.search('[\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]', text),
          'a format character in the text drawn')
finally:
    driver.quit()

# A fleet of 12,000 machines, more than the plain table's 10,000 rows: with scripts, the table
# covers every machine (drawing only the rows near the view), the filter finds the last one and
# counts all of them, and a sort runs over all; with scripts off, the first 10,000 rows and how
# many more there are.
big = os.path.join(work, 'big')
os.makedirs(big)
base = open(os.path.join(fleet, 'ws-101.txt'), 'rb').read()
BIG = 12000
for i in range(BIG):
    text = re.sub(rb'(\t Machine Name : )[^\r]*', rb'\g<1>PC-%05d' % i, base, count=1)
    open(os.path.join(big, 'PC-%05d.txt' % i), 'wb').write(text)
big_page = os.path.join(work, 'big.html')
run = subprocess.run([program, '--html', big_page, big], capture_output=True, text=True, timeout=120)
check(run.returncode == 0, '12,000 machines: exit %d %s' % (run.returncode, run.stderr))
ROWS = "return Array.from(document.querySelectorAll('#all tbody tr')).map(function (r) { return r.cells[0].textContent; });"
driver = browser.start()
try:
    driver.get('file://' + big_page)
    driver.execute_async_script(browser.TWO_FRAMES)
    drawn = driver.execute_script(ROWS)
    check(0 < len(drawn) < BIG and drawn[0] == 'PC-00000', '12,000 machines: the rows near the view drawn first: %d, %s'
          % (len(drawn), drawn[:1]))
    box = driver.find_element(By.ID, 'filter')
    box.send_keys('PC-%05d' % (BIG - 1))
    driver.execute_async_script(browser.TWO_FRAMES)
    check(driver.execute_script(ROWS) == ['PC-%05d' % (BIG - 1)], '12,000 machines: the filter finds the last: %s'
          % driver.execute_script(ROWS)[:3])
    check(driver.find_element(By.ID, 'shown').text == '1 of %d shown' % BIG,
          '12,000 machines: filter count: ' + driver.find_element(By.ID, 'shown').text)
    box.clear()
    box.send_keys('pc-1')
    driver.execute_async_script(browser.TWO_FRAMES)
    check(driver.find_element(By.ID, 'shown').text == '%d of %d shown' % (BIG - 10000, BIG),
          '12,000 machines: "pc-1" is in %d of them: %s' % (BIG - 10000, driver.find_element(By.ID, 'shown').text))
    box.send_keys('\b' * 4)
    heads = driver.find_elements(By.CSS_SELECTOR, '#all thead th')
    heads[0].click()  # by Machine, as drawn
    heads[0].click()  # the other way: the last machine first
    driver.execute_async_script(browser.TWO_FRAMES)
    drawn = driver.execute_script(ROWS)
    check(drawn[:2] == ['PC-%05d' % (BIG - 1), 'PC-%05d' % (BIG - 2)], '12,000 machines: sorted the other way: %s'
          % drawn[:2])
    # Scrolled to the end of what is drawn: the rows that follow are drawn.
    driver.execute_script('window.scrollTo(0, document.documentElement.scrollHeight);')
    driver.execute_async_script(browser.TWO_FRAMES)
    after = driver.execute_script(ROWS)
    check(len(drawn) < len(after) < BIG and after[:len(drawn)] == drawn and after[len(drawn)] == 'PC-%05d' % (BIG - 1 - len(drawn)),
          '12,000 machines: scrolled down: %d rows drawn, then %d' % (len(drawn), len(after)))
    errors = [e['message'] for e in driver.get_log('browser') if e['level'] == 'SEVERE']
    check(errors == [], '12,000 machines: console errors: %s' % errors)
finally:
    driver.quit()
driver = browser.start(scripts=False)
try:
    driver.get('file://' + big_page)
    rows = driver.execute_script(ROWS)
    check(len(rows) == 10000 and rows[0] == 'PC-00000' and rows[-1] == 'PC-09999',
          '12,000 machines, scripts off: the first 10,000 rows: %d' % len(rows))
    more = driver.find_element(By.CSS_SELECTOR, '#all + p.more').text
    check(more.startswith('and 2,000 more machines'), '12,000 machines, scripts off: ' + more)
finally:
    driver.quit()

print('%d checks failed' % len(failures) if failures else 'the fleet page: every check passed')
sys.exit(1 if failures else 0)
