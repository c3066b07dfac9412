// Owned libcurl handles.
#pragma once

#include <curl/curl.h>

#include "handles/owned.hpp"

namespace lexorin::handles {

using CurlEasy = Owned<CURL, curl_easy_cleanup>;
using CurlMulti = Owned<CURLM, curl_multi_cleanup>;
using CurlShare = Owned<CURLSH, curl_share_cleanup>;
using CurlUrl = Owned<CURLU, curl_url_cleanup>;
using CurlSlist = Owned<curl_slist, curl_slist_free_all>;
// A text that libcurl allocated (escaped, unescaped, a URL part).
using CurlText = Owned<char, curl_free>;

}  // namespace lexorin::handles
