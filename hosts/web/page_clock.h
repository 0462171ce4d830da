#pragma once
// The program's clock on a web page: the page's time since the session
// began, less every moment the page was hidden. While the tab is hidden the
// program's time stands still, so a fade resumes where it was when the tab
// comes back, and nothing fast-forwards.

namespace tyx::web {

class PageClock {
 public:
  // The session begins at page time nowMs (milliseconds).
  void Start(double nowMs);
  void Hide(double nowMs);
  void Show(double nowMs);
  bool Hidden() const { return hidden_; }

  // The program's time at page time nowMs, in milliseconds.
  double ProgramMs(double nowMs) const;
  // The page time at which the program's clock reaches programMs, were the
  // page to stay visible from now on.
  double PageMsAt(double programMs) const;

 private:
  double startMs_ = 0;
  double hiddenTotalMs_ = 0;  // hidden time before the current hiding
  double hiddenSinceMs_ = 0;
  bool hidden_ = false;
};

}  // namespace tyx::web
