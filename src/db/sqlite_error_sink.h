#pragma once

class DatabaseError;

// Hears of every error a statement raises, before it is thrown: the
// connection's one error path, so damage is seen even when the job that met
// it catches the error itself.
class SqliteErrorSink
{
public:
    virtual void noteError(const DatabaseError &error) = 0;

protected:
    ~SqliteErrorSink() = default;
};
