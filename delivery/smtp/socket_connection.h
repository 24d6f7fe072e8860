// The TCP client connection a mail transport talks through.
//
// It sits behind this small interface so tests can put a fault-injecting connection in its
// place. No call blocks for longer than its caller asks: connecting, reading and writing are
// non-blocking underneath, and the caller waits for them with the Wait calls in slices of its
// own choosing (the transport pumps the application's message loop between slices).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace ll {

enum class TWaitResult { kReady, kTimeout, kError };

class TSocketConnection {
 public:
  virtual ~TSocketConnection() = default;

  // Resolves `host` and starts connecting to its first address on `port`. Returns false when
  // the name cannot be resolved or no connection can even be started (see LastError).
  virtual bool StartConnect(const std::string& host, int port) = 0;
  // Waits up to `ms` for the connection being started to be established. A refused address
  // moves on to the host's next address; kError once none is left.
  virtual TWaitResult WaitConnected(int ms) = 0;
  // Waits up to `ms` until a Read would not block (data, end of stream or an error is pending).
  virtual TWaitResult WaitReadable(int ms) = 0;
  // Waits up to `ms` until a Write would not block.
  virtual TWaitResult WaitWritable(int ms) = 0;
  // Bytes read (> 0), 0 at the end of the stream, -1 on error or when nothing is pending
  // (LastError is then EAGAIN).
  virtual long Read(char* buffer, std::size_t size) = 0;
  // Bytes written (> 0), or -1 (LastError is EAGAIN when the send buffer is full).
  virtual long Write(const char* data, std::size_t size) = 0;
  // The errno-style code of the last failure.
  virtual int LastError() const = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
};

// A connection over the system's sockets (IPv4 and IPv6). Writing to a connection the peer
// has closed fails with EPIPE and never raises SIGPIPE.
std::unique_ptr<TSocketConnection> NewSystemSocketConnection();

}  // namespace ll
