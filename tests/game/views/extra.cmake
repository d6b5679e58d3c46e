# The window's events reach the scene through the SDL backend's input mapping.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2)
