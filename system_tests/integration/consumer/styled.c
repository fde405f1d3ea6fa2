/* The header of the style c (static const unsigned char styled[], size_t styled_len), used
   from a second file: its bytes handed out. */
#include "styled.h"

const unsigned char* styled_bytes(size_t* size);

const unsigned char* styled_bytes(size_t* size) {
  *size = styled_len;
  return styled;
}
