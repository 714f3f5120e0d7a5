#!/bin/bash
# Regenerates merge/tests/fleet: a small fleet of real reports written by Corvale.exe under
# Wine, for the fleet page's browser test. Each report is made with a host name of its own
# (unshare -u), a Windows version, and drives whose size and free space are chosen
# (sized_drives, report-maker.sh):
#   ws-101  Windows 10, D: 3 % free         ws-102  Windows 10, D: 8 % free
#   ws-103  Windows 7,  D: 20 % free        ws-104  Windows 7, no drive besides C: and Z:
#   lab-pc  host ws-102 again (one Machine Name from two files), Windows 7, D: 60 % free
#   hostile a host name and two volume labels that are HTML: <script>, <img onerror>
# The test sets each file's last-write time (the Report Time) itself: which one is stale is
# its choice, so no report is edited.
# Usage (as root): merge/tests/make-fleet.sh [Corvale.exe]   (default: builds build/x86_64-fleet)
set -euo pipefail
kind=fleet display=:110
. "$(dirname "$0")/report-maker.sh"
rm -f "$out"/*.txt
sized_drives "d 477 30 0000d101 Data"
report ws-101.txt win10 ws-101
sized_drives "d 954 80 0000d102 Projects"
report ws-102.txt win10 ws-102
sized_drives "d 1863 200 0000d103 Archive"
report ws-103.txt win7 ws-103
sized_drives ""
report ws-104.txt win7 ws-104
sized_drives "d 238 600 0000d105 Spare"
report lab-pc.txt win7 ws-102
sized_drives "d 119 40 0000bad1 <script>alert(1)</script>
e 60 500 0000bad2 <img src=x onerror=alert(2)>"
report hostile.txt win10 '<b>x</b>&amp;'
