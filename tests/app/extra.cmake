# The launch test runs the game itself and reads its screenshot back pixel by pixel.
add_dependencies(test_${name} quellorn)
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
