# The cull's tests draw frames off screen and compare their pixels.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
