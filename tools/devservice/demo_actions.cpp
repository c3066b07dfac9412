/*
 * Turns a JSON request holding a text into a server-sent event stream of its words, changed by the
 * chosen action. demo_stream checks the request, lets a helper cut and change the text, and wraps
 * each word as one event with a pace, closing with a [DONE] event. The reply is built whole in
 * memory; the pace travels with each piece for whoever sends it.
 */
#include "demo_actions.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <vector>

namespace lexorin::devservice {

namespace {

constexpr std::chrono::milliseconds kWordPace{60};

// Words with the blanks that follow them, so that joining them gives the text back.
std::vector<std::string> words_of(const std::string& text) {
  // "a  b" gives "a  " and "b". Leading blanks form a piece of their own, since the first inner
  // loop then takes nothing; one of the two loops always advances, so the outer one ends.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // may hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string title(std::string s) {
  // Only a blank starts a new word, so "o'NEIL" becomes "O'neil" and "3RD" becomes "3rd".
  bool start = true;
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isspace(u)) {
      start = true;
    } else {
      c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
      start = false;
    }
  }
  return s;
}

// Unlike words_of, this drops the original spacing: " a  b c" gives "c ", "b " and "a".
std::vector<std::string> reverse_words(const std::string& text) {
  std::vector<std::string> bare;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) bare.push_back(text.substr(start, i - start));
  }
  std::reverse(bare.begin(), bare.end());
  // Writing k + 1 < size avoids the wrap-around of size - 1 when there are no words.
  for (std::size_t k = 0; k + 1 < bare.size(); ++k) bare[k] += ' ';
  return bare;
}

}  // namespace

// The keys must match the action names that demo_stream compares.
std::string demo_action_list() {
  return R"([{"key":"upper","label":"Upper case","icon":"text_increase"},)"
         R"({"key":"title","label":"Title case","icon":"title"},)"
         R"({"key":"reverse","label":"Reverse words","icon":"swap_horiz"}])";
}

Reply demo_stream(const std::string& action, const std::string& body) {
  // With exceptions turned off, malformed JSON gives a discarded value, which the next check turns
  // into a 400. The body is checked before the action.
  const auto request = nlohmann::json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("text") ||
      !request["text"].is_string())
    return Reply{
        400, {{"Content-Type", "text/plain"}}, {Piece{"expected {\"stream\":true,\"text\":\"...\"}"}}};
  const std::string text = request["text"].get<std::string>();

  std::vector<std::string> words;
  if (action == "upper") {
    for (auto& w : words_of(text)) words.push_back(upper(w));
  } else if (action == "title") {
    for (auto& w : words_of(text)) words.push_back(title(w));
  } else if (action == "reverse") {
    words = reverse_words(text);
  } else {
    return Reply{404, {{"Content-Type", "text/plain"}}, {Piece{"Unknown action: " + action}}};
  }

  Reply reply{200, {{"Content-Type", "text/event-stream"}}, {}};
  // An empty text adds no events here, so the stream is just the [DONE] line.
  for (const auto& w : words) reply.body.push_back(Piece{sse_event(w), kWordPace});
  reply.body.push_back(Piece{"data: [DONE]\n\n", kWordPace});
  return reply;
}

}  // namespace lexorin::devservice
