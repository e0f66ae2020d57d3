/*
 * Supplies fixed join values and reference results from the openssl tool. The cipher and CMAC
 * helpers only build options; a shared runner passes the data through files in a fresh temporary
 * directory and removes it afterwards.
 */
#include "lorawan/test_helpers.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vyn::lorawan::testing {

JoinAcceptPayload SampleAccept(bool cflist) {
  JoinAcceptPayload p;
  p.AppNonce.bytes = {0x01, 0x02, 0x03};
  p.NetID.bytes = {0x04, 0x05, 0x06};
  p.DevAddr.bytes = {0x26, 0x01, 0x1B, 0xDA};
  p.DLSettings.RX1DROffset = 2;
  p.DLSettings.RX2DataRate = 3;
  p.RXDelay = 1;
  if (cflist) p.CFList = CFList{867100000, 867300000, 867500000, 867700000, 867900000};
  return p;
}

SampleJoin SampleJoinValues() {
  SampleJoin join;
  join.app_nonce.bytes = {0x01, 0x02, 0x03};
  join.net_id.bytes = {0x04, 0x05, 0x06};
  join.dev_nonce.bytes = {0x07, 0x08};
  return join;
}

Bytes OpenSSL(const std::string& command_name, const std::string& options, ByteView input) {
  // mkdtemp replaces the X characters in place, so this must be a writable array, and dir points
  // into it.
  char pattern[] = "/tmp/vyn-lorawan-openssl-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return {};
  }
  std::filesystem::path in = std::filesystem::path(dir) / "in";
  std::filesystem::path out = std::filesystem::path(dir) / "out";
  {
    // The inner scope closes and flushes the file before openssl reads it.
    std::ofstream file(in, std::ios::binary);
    file.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  std::string command =
      "openssl " + command_name + " -in " + in.string() + " -out " + out.string() + " " + options;
  int status = std::system(command.c_str());
  // A failed command fails the test but does not stop it; the caller gets whatever was written,
  // possibly nothing.
  EXPECT_EQ(status, 0) << command;
  std::ifstream file(out, std::ios::binary);
  Bytes result((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return result;
}

Bytes OpenSSLECB(std::string_view hex_key, ByteView input, bool decrypt) {
  // Without padding the output is as long as the input, which must be a multiple of 16 bytes.
  return OpenSSL("enc", std::string("-aes-128-ecb -nopad ") + (decrypt ? "-d " : "-e ") + "-K " + std::string(hex_key),
                 input);
}

Bytes OpenSSLCMAC(std::string_view hex_key, ByteView input) {
  return OpenSSL("mac", "-binary -cipher AES-128-CBC -macopt hexkey:" + std::string(hex_key) + " CMAC", input);
}

}  // namespace vyn::lorawan::testing
