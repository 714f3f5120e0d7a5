# Headless Chromium through Selenium, for the fleet page's test and benchmark (Debian's
# chromium, chromium-driver and python3-selenium; run by /usr/bin/python3).
import os
import shutil
import time

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'

# Waits two frames: the page, as laid out after the last change, is on the screen.
TWO_FRAMES = ('var done = arguments[0];'
              'requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });')


def missing():
    """Why the browser cannot run here, or None."""
    for path in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(path):
            return '%s is not installed (scripts/setup.sh installs chromium and chromium-driver)' % path
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'python3-selenium is not installed (scripts/setup.sh installs it)'
    return None


def start(width=1280, height=900, scripts=True, logs=False):
    """A headless Chromium with a window of width x height. logs: keep the console's messages
    and the DevTools events (every request the page makes)."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # Root cannot use Chromium's sandbox; the test pages are the tests' own files.
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                '--hide-scrollbars', '--window-size=%d,%d' % (width, height),
                '--no-first-run', '--no-default-browser-check', '--disable-extensions',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--lang=en-US'):
        options.add_argument(arg)
    if not scripts:
        options.add_experimental_option('prefs', {'profile.managed_default_content_settings.javascript': 2})
    if logs:
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    # The window's size holds the (headless) browser's frame: the page gets exactly this.
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(60)
    return driver


def draw(driver, path):
    """Opens the file and returns the seconds until the page was loaded and on the screen, and
    those until its table of all machines had drawn every part (data-drawn="all")."""
    driver.get('about:blank')
    start_time = time.perf_counter()
    driver.get('file://' + os.path.abspath(path))
    driver.execute_async_script(TWO_FRAMES)
    drawn = time.perf_counter() - start_time
    while driver.execute_script("var t = document.getElementById('all');"
                                "return !t || t.getAttribute('data-drawn') === 'all';") is not True:
        if time.perf_counter() - start_time > 60:
            raise RuntimeError('the table of all machines was not drawn whole within 60 s')
        time.sleep(0.02)
    driver.execute_async_script(TWO_FRAMES)
    return drawn, time.perf_counter() - start_time
