#pragma once
// The text of .env.example: the base-URL variables of the modules, the credentials of the
// chosen authentication and the server port.
#include <string>

#include "generate_spec/generation_model.h"

namespace md::generate_spec {

std::string render_env_example(const GenerationConfig& config);

}  // namespace md::generate_spec
