#pragma once

namespace kenby {

// What a caller asks of a form or selection list, and what it answers.
enum class Request { None, Insert, Change, Delete, Select, View };
enum class Response { Completed, Cancelled };

} // namespace kenby
