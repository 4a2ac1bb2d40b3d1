/* Prints the embedded bytes in hexadecimal, on one line. */
#include <stdio.h>

#include "boot.c"

int main(void) {
  for (size_t i = 0; i < sizeof Boot; ++i) printf("%02X", Boot[i]);
  printf("\n");
  return 0;
}
