// The one way the process ends before `main` returns.
//
// A fatal log line, a wrong argument count and a failed start-up step all end
// the run here. `Exit` flushes the C++ and C output streams and then ends the
// process at once, without running static destructors or `atexit` handlers:
// threads of the libraries (the MQTT client's callbacks, gRPC's pollers) may
// still be running, and must not find the objects they use destroyed under
// them, as `std::exit` would allow.
//
//   logger->Fatal("Could not connect");   // the leveled logger calls Exit(1)
//   process::Exit(1);                     // anything else that must end the run
#pragma once

namespace vyn::process {

// Flushes std::cout, std::cerr, std::clog and every C stream, then ends the
// process with `status`. When several threads call it at once, the first one
// ends the process and the others wait for that. Never returns.
[[noreturn]] void Exit(int status);

}  // namespace vyn::process
