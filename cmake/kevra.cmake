# Project-wide compile settings and the per-instruction-set kernel files.

add_compile_options(-Wall -Wextra -Werror)

if(KEVRA_SANITIZE)
  add_compile_options(-fsanitize=${KEVRA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KEVRA_SANITIZE})
endif()

# Kernel files are named for their instruction set and get its flags alone, so
# that no intrinsic reaches the baseline code.
function(kevra_simd_flags)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME_WE)
    # Integer SSE: the extensions on the 64-bit MMX registers. Without SSE2 the
    # compiler keeps those operations on the MMX registers instead of
    # emulating them on the 128-bit ones.
    if(name STREQUAL "isse")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse;-mno-sse2")
    elseif(name STREQUAL "sse2")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-msse2")
    elseif(name STREQUAL "ssse3")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mssse3")
    elseif(name STREQUAL "sse41")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-msse4.1")
    elseif(name STREQUAL "avx")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mavx")
    elseif(name STREQUAL "avx2")
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    endif()
  endforeach()
endfunction()
