// The OpenAPI document (openapi.json), built into the program.
#pragma once

namespace zugw {

const char* OpenApiText();

}  // namespace zugw
