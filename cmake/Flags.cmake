# Compiler settings shared by every target. Plane arithmetic must be evaluated exactly as written:
# no contraction of a*b+c into a fused multiply-add, no fast-math.
add_library(quorrals_flags INTERFACE)
target_include_directories(quorrals_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(MSVC)
  target_compile_options(quorrals_flags INTERFACE /W4 /fp:precise /utf-8)
else()
  target_compile_options(quorrals_flags INTERFACE -Wall -Wextra -ffp-contract=off -fno-fast-math)
  if(QUORRALS_SANITIZE)
    target_compile_options(quorrals_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(quorrals_flags INTERFACE -fsanitize=address,undefined)
  endif()
  if(QUORRALS_FUZZ)
    # libFuzzer's coverage hooks in every target; quorrals_fuzz_executable links its driver.
    target_compile_options(quorrals_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  endif()
endif()

if(WIN32 AND NOT MSVC)
  # The programs carry their own C and C++ runtimes, so they need no DLL of ours.
  target_link_options(quorrals_flags INTERFACE -static)
endif()

# Windows GUI programs and their test drivers.
function(quorrals_gui_executable target)
  if(MINGW)
    target_link_options(${target} PRIVATE -mwindows)
  elseif(MSVC)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

# libFuzzer targets: the fuzzer's own main drives LLVMFuzzerTestOneInput.
function(quorrals_fuzz_executable target)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
