#pragma once

#include <memory>
#include <string>

#include "language_model.hpp"

// The model a program decodes with: the file given with --model, or the
// default model when `chosenPath` is null. Throws ModelError carrying the
// whole message for the user when it cannot be read (for the default model,
// with the package that installs it) or has no word made of a..z, and
// std::bad_alloc when memory runs out.
std::unique_ptr<LanguageModel> loadModel(const std::string* chosenPath);
