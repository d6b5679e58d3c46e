# The off-screen picture of the field reads its PNG back through SDL2_image.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
