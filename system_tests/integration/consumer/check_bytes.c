/* Compares the embedded bytes with the files they were made from: exit 0 when both match. */
#include <stdio.h>
#include <string.h>

/* The included text must be a bare initializer list, since the braces stand here; sizeof then
   gives the byte count. */
static const unsigned char data[] = {
#include "data.inc"
};

static const unsigned char table[] = {
#include "table.inc"
};

#include "paired.h"

/* In styled.c, from styled.h. */
const unsigned char* styled_bytes(size_t* size);

static int matches(const char* path, const unsigned char* bytes, size_t size) {
  /* Static because 1 MiB could overflow the stack. */
  static unsigned char buffer[1 << 20];
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  size_t got = fread(buffer, 1, sizeof buffer, file);
  fclose(file);
  /* Sizes are compared first, so memcmp stays within both arrays. */
  if (got != size || memcmp(buffer, bytes, size) != 0) {
    fprintf(stderr, "%s: %zu bytes embedded, %zu in the file, or they differ\n", path, size, got);
    return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  size_t styled_len = 0;
  const unsigned char* styled = styled_bytes(&styled_len);
  if (argc != 3) return 2;
  /* The first file is checked against three embeddings, the second against one; && stops at the
     first mismatch. */
  return matches(argv[1], data, sizeof data) && matches(argv[1], styled, styled_len) &&
                 matches(argv[1], paired, paired_len) && matches(argv[2], table, sizeof table)
             ? 0
             : 1;
}
