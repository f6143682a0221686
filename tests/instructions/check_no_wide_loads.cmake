# cmake -DOBJDUMP=objdump -DIMAGE=kavendil.so -DEXPORTS=interface/exports.txt
#       -P check_no_wide_loads.cmake
# cmake -DOBJDUMP=objdump -DIMAGE=probe.so -DFUNCTIONS=name,name -DEXPECT_WIDE=ON
#       -P check_no_wide_loads.cmake
#
# Disassembles IMAGE and fails if its code reads memory other than its own
# stack or its constants with a load wider than one 8-byte cell, which a
# host's separate 8-byte stores of the same cells cannot forward to:
#   x86-64   a packed or 16/32-byte SSE/AVX instruction with a memory source
#            (movupd, movdqu, unpcklpd, mulpd, vinsertf128 ...); constants
#            (rip-relative) and the stack (rsp, rbp) are not inputs
#   aarch64  a load of a register pair (ldp, ldnp: two cells in one access),
#            of a q register (ldr q, ldur q) or of a structure of elements
#            (ld1 ... ld4 with whole registers, SVE ld1d ...); the stack (sp)
#            is not an input
# Loads of one element into a vector lane (movhpd, pinsrq, ld1 {v.d}[1]) and
# broadcasts of one element (movddup, vbroadcastsd, ld1r) read 8 bytes and
# pass.
# Constants read through a register (a table address loaded with lea or
# adrp) look like inputs and count as such: the check errs on the strict side.
#
# With EXPORTS, all of the module's code is checked, the exports and every
# routine they call or jump to (a build without link-time optimisation keeps
# those apart, and a stripped image names none of them), and each export
# must be in the image: a label of its own, or for a stripped Windows DLL an
# entry of its export table. With FUNCTIONS, only those functions are
# checked, and with EXPECT_WIDE each must hold a wide load instead: a probe
# built to read its inputs in one load shows that the check recognises them
# on this target. Either way the code checked must hold recognised loads, so
# that an unreadable disassembly cannot pass.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "no image at '${IMAGE}'")
endif()
if(NOT OBJDUMP)
  message(FATAL_ERROR "no objdump given (-DOBJDUMP=...)")
endif()
string(REPLACE "," ";" FUNCTIONS "${FUNCTIONS}")
if(EXPORTS)
  file(STRINGS "${EXPORTS}" exports REGEX "^[A-Za-z_]")
  list(TRANSFORM exports REPLACE " *\\|.*" "") # the names, the first column
elseif(NOT FUNCTIONS)
  message(FATAL_ERROR "no functions given (-DEXPORTS=... or -DFUNCTIONS=...)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
run("${OBJDUMP} -d" "${OBJDUMP}" -d --no-show-raw-insn "${IMAGE}")
set(disassembly "${output}")

# x86-64 (AT&T operand order, the destination last).
set(x86_packed
    "v?(mov[au]p[sd]|movdq[au][0-9]*|lddqu|movntdqa|unpck[lh]p[sd]|shufp[sd]|(add|sub|mul|div|min|max|and|andn|or|xor|sqrt|hadd|hsub|addsub|blend|blendv|round|dp|perm|cmp[a-z]*)p[sd]|p(add|sub|mul|and|andn|or|xor|cmp|max|min|shuf|unpck|alignr|blend|madd|sad|sign|abs|perm)[a-z0-9]*|(insert|broadcast|extract)[fi]128|gather[a-z0-9]*|perm[a-z0-9]*)")
set(x86_scalar "v?(movsd|movq|[a-z]+sd)")
# A memory operand followed by another operand is a source; its base register.
set(x86_source "(^|[ ,])[-0-9a-fx]*\\((%[a-z0-9]+)?[^)]*\\),")
set(x86_not_input "^%(rip|rsp|rbp|esp)$")
# aarch64.
set(arm_wide "(ldn?p|ldpsw|ld[1-4][bhwdq]?|ldn?t?[1-4][bhwd])")
set(arm_q "(ldu?r)[ \t]+q[0-9]+")
set(arm_scalar "(ldu?r)[ \t]+d[0-9]+")

string(REPLACE ";" "," disassembly "${disassembly}")
string(REPLACE "\n" ";" lines "${disassembly}")

# Blocks of code to report on: each function named, or the whole image.
if(EXPORTS)
  set(blocks image)
else()
  set(blocks ${FUNCTIONS})
endif()
foreach(block IN LISTS blocks)
  set(wide_${block} "")
  set(loads_${block} 0)
endforeach()
set(current "")
set(label "")
set(labels "")
foreach(line IN LISTS lines)
  # A function's label: "0000000000001030 <XT48IF_PUAVMOLW@@Base>:".
  # In a stripped image objdump names code that has no symbol of its own
  # after the nearest one: "<XT48IF_PUAVMOLW@@Base-0x360>".
  if(line MATCHES "^[0-9a-f]+ <(([A-Za-z0-9_.$]+)(@[^>+-]*)?([+-]0x[0-9a-f]+)?)>:")
    set(label "${CMAKE_MATCH_1}")
    if(NOT CMAKE_MATCH_4)
      list(APPEND labels ${CMAKE_MATCH_2})
    endif()
    set(label_name ${CMAKE_MATCH_2})
    if(EXPORTS)
      set(current image)
    elseif(label_name IN_LIST blocks AND NOT CMAKE_MATCH_4)
      set(current ${label_name})
    else()
      set(current "")
    endif()
    continue()
  endif()
  if(NOT current OR NOT line MATCHES "^ *[0-9a-f]+:[ \t]+([a-z0-9.]+)[ \t]*(.*)$")
    continue()
  endif()
  set(mnemonic "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[ \t]*(#|//).*$" "" operands "${CMAKE_MATCH_2}")
  set(load "")
  if(operands MATCHES "${x86_source}")
    # x86-64: a memory source that is not a constant or the stack.
    if(NOT CMAKE_MATCH_2 MATCHES "${x86_not_input}")
      if(mnemonic MATCHES "^${x86_packed}$" AND NOT mnemonic MATCHES "^v?mov[hl]p[sd]$")
        set(load wide)
      elseif(mnemonic MATCHES "^${x86_scalar}$")
        set(load cell)
      endif()
    endif()
  elseif(operands MATCHES "\\[([a-z0-9]+)" AND NOT CMAKE_MATCH_1 STREQUAL "sp")
    # aarch64: a load whose base is not the stack pointer.
    set(instruction "${mnemonic} ${operands}")
    if(instruction MATCHES "^${arm_q}" OR (mnemonic MATCHES "^${arm_wide}$" AND NOT operands MATCHES "}\\["))
      set(load wide)
    elseif(instruction MATCHES "^${arm_scalar}" OR mnemonic STREQUAL "ld1r")
      set(load cell)
    endif()
  endif()
  if(load STREQUAL "wide")
    string(STRIP "${line}" line)
    list(APPEND wide_${current} "${label}: ${line}")
  endif()
  if(load)
    math(EXPR loads_${current} "${loads_${current}} + 1")
  endif()
endforeach()

set(failures "")
# Every export is in the image.
if(EXPORTS)
  set(missing "")
  foreach(name IN LISTS exports)
    if(NOT name IN_LIST labels)
      list(APPEND missing ${name})
    endif()
  endforeach()
  if(missing AND disassembly MATCHES "file format pei-")
    # A stripped DLL: the export table names them.
    run("${OBJDUMP} -p" "${OBJDUMP}" -p "${IMAGE}")
    set(headers "${output}")
    foreach(name IN LISTS exports)
      if(headers MATCHES "\n[ \t]*\\[ *[0-9]+\\] ${name}\n")
        list(REMOVE_ITEM missing ${name})
      endif()
    endforeach()
  endif()
  foreach(name IN LISTS missing)
    list(APPEND failures "${name}: not in the image")
  endforeach()
endif()
foreach(block IN LISTS blocks)
  list(LENGTH wide_${block} wide_count)
  if(NOT EXPORTS AND NOT block IN_LIST labels)
    list(APPEND failures "${block}: not found in the disassembly")
  elseif(loads_${block} EQUAL 0)
    list(APPEND failures "${block}: no load from memory recognised; is ${OBJDUMP} the target's objdump?")
  elseif(EXPECT_WIDE AND wide_count EQUAL 0)
    list(APPEND failures "${block}: built to read its inputs in one wide load, but none was recognised")
  elseif(NOT EXPECT_WIDE AND wide_count GREATER 0)
    list(JOIN wide_${block} "\n    " listing)
    list(APPEND failures "${block}: ${wide_count} wide load(s) of its inputs:\n    ${listing}")
  else()
    message(STATUS "${block}: ${loads_${block}} load(s) of one cell or more, ${wide_count} of two or more")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " listing)
  message(FATAL_ERROR "${IMAGE}:\n  ${listing}")
endif()
