#pragma once
// The program's windows: the main window, which the caller shows, and the about box,
// made the first time "a propos" asks for it (it is seldom opened, and making it
// costs the start-up its fonts) and kept from then on, where the user last left it.

#include <memory>

#include "main_window.h"

class Platform;
class TForm2;

class ProgramWindows {
  public:
    ProgramWindows(formes::AnnModel& model, formes::WorkerPool& pool, Platform& platform);
    ~ProgramWindows();

    TF& mainWindow() { return main_; }
    // The about box, null until "a propos" first asked for it.
    TForm2* aboutBox() const { return about_.get(); }

  private:
    Platform& platform_;
    std::unique_ptr<TForm2> about_;
    TF main_;
};
