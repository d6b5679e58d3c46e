# The differential test checks the candy arithmetic against GMP (tests only).
target_link_libraries(test_${name} PRIVATE gmpxx gmp)
