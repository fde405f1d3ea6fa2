/* A second translation unit that uses the declaration of styled.h. */
#include "styled.h"
