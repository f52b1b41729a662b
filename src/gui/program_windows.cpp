/*
 * Gives the main window a function that builds the about box on its first call and returns the
 * same box afterwards.
 */
#include "program_windows.h"

#include "about_box.h"

ProgramWindows::ProgramWindows(formes::AnnModel& model, formes::WorkerPool& pool,
                               Platform& platform)
    : platform_(platform), main_(model, pool, platform) {
    main_.setAboutBox([this]() -> QDialog* {
        if (!about_) about_ = std::make_unique<TForm2>(platform_);
        return about_.get();
    });
}

ProgramWindows::~ProgramWindows() = default;
