/* Compares the embedded bytes with the files they were made from: exit 0 when both match. */
#include <stdio.h>
#include <string.h>

static const unsigned char data[] = {
#include "data.inc"
};

static const unsigned char table[] = {
#include "table.inc"
};

/* The declaration that styled.c sees too; the function defines the bytes in a source of its
   own, in the form the compiler reads fastest. */
#include "styled.h"

static int matches(const char *path, const unsigned char *bytes, size_t size) {
  static unsigned char buffer[1 << 20];
  FILE *file = fopen(path, "rb");
  if (!file) return 0;
  size_t got = fread(buffer, 1, sizeof buffer, file);
  fclose(file);
  if (got != size || memcmp(buffer, bytes, size) != 0) {
    fprintf(stderr, "%s: %zu bytes embedded, %zu in the file, or they differ\n", path, size, got);
    return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  return matches(argv[1], data, sizeof data) && matches(argv[1], styled, styled_len) &&
                 sizeof styled == styled_len &&
                 matches(argv[2], table, sizeof table)
             ? 0
             : 1;
}
