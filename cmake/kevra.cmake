# Project-wide compile settings and the per-instruction-set kernel files.

add_compile_options(-Wall -Wextra -Werror)

if(KEVRA_SANITIZE)
  add_compile_options(-fsanitize=${KEVRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KEVRA_SANITIZE})
endif()

# Kernel files are named for their instruction set and get its flags alone, so
# that no intrinsic reaches the baseline code.
#
# A header in a kernels/ directory is compiled into every instruction-set file
# that includes it, each time with that file's flags. The linker keeps a single
# copy of an inline function or a template instance across files, and the copy
# it keeps may use an instruction set the processor lacks; so such a header
# keeps every definition in an anonymous namespace, which gives each file its
# own. kevra_check_kernel_headers refuses a kernel header with code and no
# anonymous namespace; the headers themselves need not say it again.
function(kevra_simd_flags)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME_WE)
    # Integer SSE: the extensions on the 64-bit MMX registers. GCC emulates
    # them on the 128-bit registers where SSE2 is on, so the file goes without
    # it there; clang keeps them on the MMX registers as they are (and cannot
    # pass their values between functions without SSE2).
    if(name STREQUAL "isse")
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse;-mno-sse2")
      else()
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse")
      endif()
    elseif(name STREQUAL "sse2")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-msse2")
    elseif(name STREQUAL "ssse3")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mssse3")
    elseif(name STREQUAL "sse41")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-msse4.1")
    elseif(name STREQUAL "avx")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mavx")
    elseif(name STREQUAL "avx2")
      # AVX2 alone: the host's CPU flags say nothing of FMA, and with it the
      # compiler may fuse a multiply and an add, which rounds once where the
      # plain code rounds twice.
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mavx2")
    endif()
  endforeach()
endfunction()

function(kevra_check_kernel_headers root)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${root}/*.h)
  foreach(header IN LISTS headers)
    if(NOT header MATCHES "/kernels/")
      continue()
    endif()
    file(READ ${header} text)
    if(text MATCHES "(inline |template <)" AND NOT text MATCHES "namespace {")
      message(FATAL_ERROR "${header}: a kernel header keeps its code in an anonymous namespace")
    endif()
  endforeach()
endfunction()
