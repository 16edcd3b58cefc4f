// Small helpers of the content service's HTTP layer: query and form decoding, the digest the
// signature check uses, and closing a client's connection without an answer.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

// Decodes application/x-www-form-urlencoded text: "+" is a blank, %XX a byte.
std::string formDecode(std::string_view text);

// Splits a raw query ("a=1&b&c=x+y") into its entries in the order sent. A bare key reads as
// an empty value; callers that must tell "b" from "b=" keep the raw query as well.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view rawQuery);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// Shuts down the accepted connection that links localPort with remoteAddr:remotePort, so the
// client sees the connection end without any reply. Returns false when no such socket is found.
bool shutdownConnection(int localPort, const std::string& remoteAddr, int remotePort);

}  // namespace service
