/* The declaration of the style c: const unsigned char styled[], const unsigned int styled_len. */
#include "styled.h"
