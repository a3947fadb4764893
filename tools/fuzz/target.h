#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// What comes from outside, led through the daemon's own steps in the invented company.

namespace telvoran::fuzz {

/// An input after which something that must always hold does not.
class Violation : public std::runtime_error {
public:
    explicit Violation(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/// One way in. While it lives, its company's folder is the working folder.
class Target {
public:
    virtual ~Target() = default;

    /// Sound inputs, made by the program and the sandbox, for the fuzzer to start from.
    virtual std::vector<QByteArray> seeds() = 0;
    /// Handles any bytes at all, always from the same state. Throws `Violation`.
    virtual void run(const QByteArray& input) = 0;
};

/// A message in the company's mailbox.
std::unique_ptr<Target> mailTarget();
/// A supplier's envelope in RECIBIDS.
std::unique_ptr<Target> envelopeTarget();
/// What the tax authority, the central bank or the provider replies during one step.
std::unique_ptr<Target> replyTarget();
/// The whole dialogue with the company's POP3 server.
std::unique_ptr<Target> pop3Target();
/// The same replies as `replyTarget`, each as the whole HTTP response that carries it.
std::unique_ptr<Target> httpTarget();

} // namespace telvoran::fuzz
