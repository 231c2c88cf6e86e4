#pragma once
// Generating a framework project from an API specification: the base project through the
// framework's CLI, one module per group of selected operations, their registration, types, the
// type check and .env.example, each step reported on "cli-output".
#include "generate_spec/generation_model.h"
#include "shell/app_handle.h"
#include "util/json.h"
#include "util/result.h"

namespace md {

// Answers {success, project_path, project_name, error}, or the failed step's error text (files
// written before it stay). Names and texts that cannot be passed safely to the CLI are refused
// before anything runs.
Result<ordered_json> generate_project_from_spec(const shell::AppHandle& app,
                                                const generate_spec::GenerationConfig& config);

}  // namespace md
