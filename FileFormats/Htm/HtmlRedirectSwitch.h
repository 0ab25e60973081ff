// The kernel's redirect table of one kind installed for the length of a
// host call and the old one back on every way out (the exchange is its own
// inverse); kind 4 installs the plain table, no redirection.
#ifndef VK_HTM_HTMLREDIRECTSWITCH_H
#define VK_HTM_HTMLREDIRECTSWITCH_H

#include <cstring>

#include "vkkrn_io.h"

class HtmlRedirectSwitch {
 public:
  explicit HtmlRedirectSwitch(int kind, bool wanted = true) {
    std::memset(&table_, 0, sizeof table_);
    if (!wanted) return;
    if (kind == 4 || V_GetRedirectFunctions(&table_, sizeof table_, kind, 0) == 1) {
      if (kind == 4) std::memset(&table_, 0, sizeof table_);
      V_SetRedirectFunctions(&table_, 0, 0);
      installed_ = true;
    }
  }
  ~HtmlRedirectSwitch() {
    if (installed_) V_SetRedirectFunctions(&table_, 0, 0);
  }
  HtmlRedirectSwitch(const HtmlRedirectSwitch&) = delete;
  HtmlRedirectSwitch& operator=(const HtmlRedirectSwitch&) = delete;

 private:
  VK_REDIRECT_TABLE table_;
  bool installed_ = false;
};

#endif
