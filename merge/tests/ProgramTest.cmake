# Runs the built program (under Wine for the Windows builds) and checks its exit codes, messages
# and output bytes. -DPROGRAM=<command list> -DFIXTURES=<folder> -DWORK=<scratch folder>
# -DWINDOWS=ON for a Windows build
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB reports ${FIXTURES}/*.txt)
list(LENGTH reports count)

function(run expected)
  execute_process(COMMAND ${PROGRAM} ${ARGN} RESULT_VARIABLE code OUTPUT_FILE ${WORK}/stdout
                  ERROR_VARIABLE err TIMEOUT 60)
  file(READ ${WORK}/stdout out)
  if(code EQUAL 77 AND out MATCHES "^SKIPPED: ")
    # The loader's wrapper could not run a 32-bit program here: CTest sees the line and skips.
    message("${out}")
    return()
  endif()
  if(NOT code EQUAL expected)
    message(FATAL_ERROR "exit ${code}, expected ${expected}: ${ARGN}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# CMake's strings lose CR bytes, so line ends are counted in the hexadecimal form of the output.
function(expect_rows text hex rows what)
  string(REGEX MATCHALL "0d0a" ends "${hex}")
  list(LENGTH ends n)
  string(FIND "${hex}" "0d0d0a" doubled)
  if(NOT n EQUAL rows OR NOT doubled EQUAL -1)
    message(FATAL_ERROR "${what}: ${n} CR LF line ends (expected ${rows}), CR CR LF at ${doubled}")
  endif()
  # The wide table begins with the UTF-8 byte-order mark, then its header row.
  string(FIND "${hex}" "efbbbf" bom)
  string(FIND "${text}" "File,Machine,Report Time,General/OS Version,General/OS Version/Is System NT based?" at)
  if(NOT bom EQUAL 0 OR NOT at EQUAL 3)
    message(FATAL_ERROR "${what}: byte-order mark (at ${bom}) and header row (at ${at}) not first")
  endif()
endfunction()

math(EXPR rows "${count} + 1")
run(0 -o ${WORK}/fleet.csv ${FIXTURES})
file(READ ${WORK}/fleet.csv csv)
file(READ ${WORK}/fleet.csv hex HEX)
set(fleet_hex "${hex}")
expect_rows("${csv}" "${hex}" ${rows} "fleet.csv")

# A report that goes wrong after its first line is skipped (exit 1); a note that is no report at
# all is set aside and changes nothing.
string(REPEAT "-" 69 separator)
file(WRITE ${WORK}/bad.txt "${separator}\r\njunk\r\n")
file(WRITE ${WORK}/note.txt "Reports of the second floor.\r\n")
run(0 -o ${WORK}/partial.csv ${FIXTURES} ${WORK}/note.txt)
file(READ ${WORK}/partial.csv hex HEX)
if(NOT hex STREQUAL "${fleet_hex}" OR NOT err MATCHES "note.txt: not a report \\(its first line is not a report's separator line\\); set aside"
   OR NOT err MATCHES "merged, 0 skipped, 0 refused, 1 set aside \\(not a report\\)\r?\n$")
  message(FATAL_ERROR "a note beside the reports: ${err}")
endif()
run(1 -o ${WORK}/partial.csv ${FIXTURES} ${WORK}/bad.txt)
file(READ ${WORK}/partial.csv hex HEX)
if(NOT hex STREQUAL "${fleet_hex}")
  message(FATAL_ERROR "a bad report changed what the good ones give")
endif()
# Standard output carries the same bytes (no CR added before the LF on Windows).
run(1 ${FIXTURES} ${WORK}/bad.txt)
file(READ ${WORK}/stdout hex HEX)
if(NOT hex STREQUAL "${fleet_hex}")
  message(FATAL_ERROR "standard output differs from the -o file")
endif()
if(NOT err MATCHES "bad.txt: line 2: expected \\[General Information\\]; skipped")
  message(FATAL_ERROR "bad report not named: ${err}")
endif()

run(2 --codepage 437 ${FIXTURES})
run(0 --diff ${FIXTURES}/win7.txt ${FIXTURES}/win7.txt)
if(NOT out STREQUAL "")
  message(FATAL_ERROR "a report differs from itself: ${out}")
endif()

# Exit codes a script can trust, and the system's reason where it gave one.
run(0 --version)
if(NOT out MATCHES "^corvale-merge [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "--version: ${out}")
endif()
file(MAKE_DIRECTORY ${WORK}/empty)
run(2 -o ${WORK}/fleet.csv ${WORK}/empty)
if(NOT err MATCHES "empty: no \\*\\.txt report in this folder; skipped" OR NOT err MATCHES "no report merged")
  message(FATAL_ERROR "empty folder: ${err}")
endif()
run(2 -o ${WORK}/fleet.csv ${WORK}/no-such-share)
if(NOT err MATCHES "no-such-share: [A-Za-z]")
  message(FATAL_ERROR "missing path without a reason: ${err}")
endif()
# Neither touched the table that was there.
file(READ ${WORK}/fleet.csv hex HEX)
if(NOT hex STREQUAL "${fleet_hex}")
  message(FATAL_ERROR "a merge of nothing changed fleet.csv")
endif()
run(2 -o ${WORK} ${FIXTURES})
if(NOT err MATCHES "not written")
  message(FATAL_ERROR "a folder as the output: ${err}")
endif()

# The long table: its header, and one row per fact.
run(0 --long -o ${WORK}/facts.csv ${FIXTURES}/win7.txt)
file(STRINGS ${WORK}/facts.csv rows)
list(GET rows 0 header)
if(NOT header MATCHES "^File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes.?$")
  message(FATAL_ERROR "long table header: ${header}")
endif()
list(FILTER rows INCLUDE REGEX "^win7.txt,VM,[0-9-]+T[0-9:]+Z,Disk,Drive,C:,Bytes Free,1,[0-9.]+ GB,[0-9]+.?$")
list(LENGTH rows n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "long table: no row for C:'s free bytes")
endif()

# Two folders of the same file names: File keeps them apart; --latest keeps one report of the
# machine; the last line on standard error counts them.
foreach(folder last now)
  file(MAKE_DIRECTORY ${WORK}/${folder})
  file(COPY_FILE ${FIXTURES}/win7.txt ${WORK}/${folder}/win7.txt)
endforeach()
file(TOUCH ${WORK}/now/win7.txt)
run(0 --long ${WORK}/last ${WORK}/now)
if(NOT out MATCHES "\nlast/win7.txt,VM," OR NOT out MATCHES "\nnow/win7.txt,VM,"
   OR NOT err MATCHES "corvale-merge: 2 reports merged, 0 skipped, 0 refused\r?\n$")
  message(FATAL_ERROR "two folders: ${err}")
endif()
run(0 --latest ${WORK}/last ${WORK}/now)
if(out MATCHES "\nlast/win7.txt," OR NOT out MATCHES "\nnow/win7.txt,VM,"
   OR NOT err MATCHES "corvale-merge: 1 report merged, 0 skipped, 0 refused, 1 older left out\r?\n$")
  message(FATAL_ERROR "--latest: ${err}")
endif()

# The fleet page: four machines (VM writes two of the reports), with its policy, and the
# tables' closing line; a run that merges nothing leaves it as it was.
run(0 --html ${WORK}/fleet.html ${FIXTURES})
file(READ ${WORK}/fleet.html page)
string(FIND "${page}" "<!DOCTYPE html>" at)
if(NOT at EQUAL 0 OR NOT page MATCHES "<b id=\"machines\">4</b>" OR NOT page MATCHES "<b id=\"merged\">5</b>"
   OR NOT page MATCHES "Content-Security-Policy\" content=\"default-src 'none'"
   OR NOT page MATCHES "<td>VM</td><td>2</td>|<td>VM</td><td class=\"n\">2</td>"
   OR NOT err MATCHES "corvale-merge: 5 reports merged, 0 skipped, 0 refused\r?\n$")
  message(FATAL_ERROR "--html: ${err}")
endif()
run(2 --html ${WORK}/fleet.html ${WORK}/empty)
file(READ ${WORK}/fleet.html again)
if(NOT again STREQUAL "${page}")
  message(FATAL_ERROR "a page of nothing replaced fleet.html")
endif()

if(WINDOWS)
  # A device is refused, never read.
  run(2 NUL)
  if(NOT err MATCHES "NUL: not a plain file")
    message(FATAL_ERROR "NUL as a report: ${err}")
  endif()
  # As the output it is refused before a report is read, and never opened.
  run(2 -o NUL ${FIXTURES})
  if(NOT err MATCHES "^corvale-merge: NUL: not written: not a plain file \\(a device or a pipe\\): not opened\r?\n$")
    message(FATAL_ERROR "NUL as the output: ${err}")
  endif()
else()
  # A FIFO is refused at once: opened for reading it would wait for a writer.
  execute_process(COMMAND mkfifo ${WORK}/pipe.txt)
  run(2 ${WORK}/pipe.txt)
  if(NOT err MATCHES "pipe.txt: a FIFO, not a plain file; skipped")
    message(FATAL_ERROR "FIFO: ${err}")
  endif()
  # A full disk, as a file-size limit of 8 KiB makes it: yesterday's table stays to the byte,
  # the new file is removed, and the message says why.
  file(REMOVE_RECURSE ${WORK}/full)
  file(MAKE_DIRECTORY ${WORK}/full)
  file(COPY_FILE ${WORK}/fleet.csv ${WORK}/full/fleet.csv)
  execute_process(COMMAND sh -c "ulimit -f 8; exec \"$@\"" sh ${PROGRAM} -o ${WORK}/full/fleet.csv ${FIXTURES}
                  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 60)
  file(READ ${WORK}/full/fleet.csv hex HEX)
  file(GLOB left ${WORK}/full/* ${WORK}/full/.*)
  # The closing line still counts the reports, and says what was not written.
  if(NOT err MATCHES "corvale-merge: ${count} reports merged, 0 skipped, 0 refused; [^\n]*full/fleet.csv not written\n$")
    message(FATAL_ERROR "cut at 8 KiB: no closing line: ${err}")
  endif()
  if(NOT code EQUAL 2 OR NOT err MATCHES "fleet.csv: not written: File too large"
     OR NOT hex STREQUAL "${fleet_hex}" OR NOT left STREQUAL "${WORK}/full/fleet.csv")
    message(FATAL_ERROR "cut at 8 KiB: exit ${code}, ${err}, files left: ${left}")
  endif()
  execute_process(COMMAND sh -c "ulimit -f 8; exec \"$@\"" sh ${PROGRAM} --long -o ${WORK}/full/fleet.csv ${FIXTURES}
                  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 60)
  file(READ ${WORK}/full/fleet.csv hex HEX)
  if(NOT code EQUAL 2 OR NOT hex STREQUAL "${fleet_hex}")
    message(FATAL_ERROR "long table cut at 8 KiB: exit ${code}, ${err}")
  endif()
  # A folder that cannot be read is skipped, and the closing line counts it: run as nobody,
  # who may not read a folder of mode 0700 (root may read any).
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0" AND EXISTS /usr/bin/setpriv)
    file(REMOVE_RECURSE ${WORK}/share)
    file(MAKE_DIRECTORY ${WORK}/share/closed)
    file(COPY_FILE ${FIXTURES}/win7.txt ${WORK}/share/win7.txt)
    file(COPY_FILE ${FIXTURES}/win7.txt ${WORK}/share/closed/win7.txt)
    file(CHMOD ${WORK}/share/closed PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ${PROGRAM} -r ${WORK}/share
                    RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 60)
    if(NOT code EQUAL 1 OR NOT err MATCHES "closed: folder not readable: "
       OR NOT err MATCHES "corvale-merge: 1 report merged, 1 skipped, 0 refused\n$")
      message(FATAL_ERROR "a folder that cannot be read: exit ${code}, ${err}")
    endif()
  else()
    message("note: not root: the unreadable folder is not tried")
  endif()
  # A --diff that cannot be written is trouble, with its reason, not a difference.
  execute_process(COMMAND sh -c "ulimit -f 0; exec \"$@\"" sh ${PROGRAM} -o ${WORK}/full/diff.txt
                          --diff ${FIXTURES}/win7.txt ${FIXTURES}/win10-pc042.txt
                  RESULT_VARIABLE code ERROR_VARIABLE err TIMEOUT 60)
  if(NOT code EQUAL 2 OR NOT err MATCHES "diff.txt: not written: File too large" OR EXISTS ${WORK}/full/diff.txt)
    message(FATAL_ERROR "--diff cut at 0 bytes: exit ${code}, ${err}")
  endif()
endif()
