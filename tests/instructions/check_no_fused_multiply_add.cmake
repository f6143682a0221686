# cmake -DOBJDUMP=objdump -DIMAGE=kavendil.so [-DEXPECT_FUSED=ON]
#       -P check_no_fused_multiply_add.cmake
#
# Disassembles IMAGE and fails if any instruction is a fused multiply-add or
# multiply-subtract, which rounds once where the formulas round twice:
#   aarch64  fmadd fmsub fnmadd fnmsub, vector fmla fmls, SVE fmad fmsb fnmla ...
#   x86-64   vfmadd* vfmsub* vfnmadd* vfnmsub* vfmaddsub* vfmsubadd* (FMA3, FMA4)
# With EXPECT_FUSED it fails unless one is found instead: a probe built with
# contraction allowed shows that the check recognises them on this target.
# Either way the image must hold floating-point multiplies, fused or not, so
# that an empty or unreadable disassembly cannot pass.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../run_step.cmake)
require(OBJDUMP IMAGE)
run("objdump -d" "${OBJDUMP}" -d --no-show-raw-insn "${IMAGE}")
set(disassembly "${output}")

# An instruction line: "  address:<TAB>mnemonic<TAB>operands" (llvm-objdump puts
# blanks before the tab).
set(fused_regex "(fn?madd|fn?msub|fn?ml[as]|fn?mad|fn?msb|vfn?madd[a-z0-9]*|vfn?msub[a-z0-9]*)")
set(multiply_regex "(fmul|v?mul[sp][sd])")
string(REGEX MATCHALL "\n *[0-9a-f]+:[ \t]+${fused_regex}[ \t][^\n]*" fused "${disassembly}")
string(REGEX MATCHALL "\n *[0-9a-f]+:[ \t]+${multiply_regex}[ \t]" multiplies "${disassembly}")
list(LENGTH fused fused_count)
list(LENGTH multiplies multiply_count)

if(multiply_count EQUAL 0 AND fused_count EQUAL 0)
  message(FATAL_ERROR "${IMAGE}: no floating-point multiply in its disassembly; "
                      "is ${OBJDUMP} the target's objdump?")
endif()
if(EXPECT_FUSED)
  if(fused_count EQUAL 0)
    message(FATAL_ERROR "${IMAGE}: built to contain a fused multiply-add, but none was "
                        "recognised among ${multiply_count} multiplies")
  endif()
  message(STATUS "${IMAGE}: ${fused_count} fused instruction(s) recognised, as built")
elseif(fused_count GREATER 0)
  string(REPLACE "\n" "" fused "${fused}")
  list(JOIN fused "\n  " listing)
  message(FATAL_ERROR "${IMAGE}: ${fused_count} fused multiply-add instruction(s):\n  ${listing}")
else()
  message(STATUS "${IMAGE}: ${multiply_count} multiplies, no fused multiply-add")
endif()
