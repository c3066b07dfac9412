// The script that hands events to a page.
#include "shell/gtk/core.hpp"

namespace lexorin::shell {

std::string event_script(const std::vector<std::string>& items) {
  // One handler that throws must not keep the events after it from the page.
  std::string script = "for(const[e,p]of[";
  std::size_t size = script.size() + 64;
  for (const auto& item : items) size += item.size() + 1;
  script.reserve(size);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) script += ',';
    script += items[i];
  }
  script += "])try{window.__LEXORIN_EVENT__?.(e,p)}catch(x){console.error(x)}";
  return script;
}

}  // namespace lexorin::shell
