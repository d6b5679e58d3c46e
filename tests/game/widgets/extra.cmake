# The shop's picture test reads its pictures back pixel by pixel.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
