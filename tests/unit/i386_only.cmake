# Fails if a program holds an instruction that a 386 or 486 lacks (Windows 95 runs on a 386,
# and the 9x systems ran on Pentium and K6 processors that have no cmov): the compiler's
# default target is the Pentium Pro, and one lost -march flag brings cmov back.
# -DOBJDUMP=<cross objdump> -DFILES=<a;b>
foreach(file ${FILES})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${file} failed")
  endif()
  string(REGEX MATCHALL "\n +[0-9a-f]+:\t(cmov|fcmov|fcomi|fucomi|bswap|cmpxchg|xadd|cpuid|rdtsc|sysenter|syscall|ud2|invlpg|wbinvd|rdmsr|wrmsr|emms|movd|movq|pxor|[a-z0-9]+ [^\n]*%x?mm)[^\n]*"
         found "${listing}")
  if(found)
    string(REPLACE ";" "" found "${found}")
    message(FATAL_ERROR "${file} holds instructions that a 386 does not have:${found}")
  endif()
  message(STATUS "${file}: 386 instructions only")
endforeach()
