#pragma once
// A self-signed certificate for "localhost" made at test time, written as
// PEM files into a folder; trust it by pointing SSL_CERT_FILE at cert_file.
#include <filesystem>

namespace board_test {

struct TestCertificate {
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

TestCertificate make_test_certificate(const std::filesystem::path& folder);

}  // namespace board_test
