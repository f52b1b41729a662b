#pragma once
// formes-cli crossval: held-out folds of the shape list, each learned on a copy as
// `auto` would on the other folds' rounds and scored on its own.

#include <ostream>
#include <string>

#include "command_line.h"
#include "folds.h"
#include "session.h"

namespace formes::cli {

// The folds the options ask for (--folds K or --test-share P, --fold i), with the
// automatic run's options and seed, on the default pool. Throws UsageError when the
// shape list cannot be cut so, InputRejected without a class or whole rounds.
CrossValidation CrossValidate(Session& session, const CliOptions& options);

// {"fold":i,"train_shapes":n,..}: one fold's object.
std::string FoldJson(const FoldResult& fold);

// {"folds":[{"fold":i,..},..],"summary":{..}}
std::string CrossValidationJson(const CrossValidation& result);

void RunCrossval(Session& session, const CliOptions& options, std::ostream& out);

}  // namespace formes::cli
