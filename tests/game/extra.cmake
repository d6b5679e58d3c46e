# The differential test checks the candy arithmetic against GMP (tests only); the off-screen
# tests read their pictures back pixel by pixel.
target_link_libraries(test_${name} PRIVATE gmpxx gmp SDL2::SDL2 SDL2_image::SDL2_image)
# Its save-crash and differential tests run long: its tests go early.
set(test_cost 10)
