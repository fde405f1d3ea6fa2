/*
 * Joins the folder and the output name without adding a separator between them.
 */
#include "conversion/output_name.h"

namespace vx {

Text OutputPath(TextView path, Environment& environment) {
  Text folder = PathPart(path);
  if (folder.empty()) folder = environment.CurrentFolder();
  return folder + OutputFileName(path);
}

}  // namespace vx
