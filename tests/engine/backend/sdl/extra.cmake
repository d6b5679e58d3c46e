# The SDL tests read pictures back and look at the mixer's channels directly.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer)

# The real window under a virtual X server, when the machine has one to start.
find_program(QL_XVFB_RUN xvfb-run)
if(QL_XVFB_RUN)
  add_test(NAME sdl_window_under_xvfb
    COMMAND sh ${dir}/window_check.sh ${QL_XVFB_RUN} $<TARGET_FILE:quellorn>
            $<TARGET_FILE:test_${name}> ${CMAKE_BINARY_DIR}/test-tmp/sdl/window)
  # The X drivers keep a few allocations to the end that no program can free; leak checks belong
  # to the unit tests.
  set_tests_properties(sdl_window_under_xvfb PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# What the X server itself shows of a window, read back by the window tests under Xvfb.
find_package(X11)
if(X11_FOUND)
  target_link_libraries(test_${name} PRIVATE X11::X11)
  target_compile_definitions(test_${name} PRIVATE QL_TEST_X11=1)
endif()
