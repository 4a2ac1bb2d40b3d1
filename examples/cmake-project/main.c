/* Prints the embedded bytes in hexadecimal on one line, then the image's
   first address. */
#include <stdio.h>

#include "Boot.h"

int main(void) {
  unsigned long i;
  for (i = 0; i < Boot_length; ++i) printf("%02X", Boot[i]);
  printf("\n%08lX\n", Boot_address);
  return 0;
}
