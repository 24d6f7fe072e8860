// The fixed texts of the mail components, as callers and users see them.
//
// The first group is the component's own string table and must stay word for word (the
// application shows some of them to the user). The second group names the failures this
// client detects on top of the plain dialogue: unsafe message fields, a server that stops
// answering, replies that cannot be read and a connection that breaks.
#pragma once

namespace ll {

inline constexpr char kNoAccountInformation[] = "No account information available";
inline constexpr char kErrStatus[] = "-ERR";
inline constexpr char kNotConnected[] = "Not Connected";
// Raised for an empty FromMail (the sender's address); the wording is the component's own.
inline constexpr char kFromNameMustBeSpecified[] = "\"FromName\" must be specified";
inline constexpr char kSendToMustBeSpecified[] = "\"SendTo\" must be specified";
inline constexpr char kCanNotConnect[] = "Can not connect to server";
inline constexpr char kAttachmentDisplayName[] = "Attachment";
inline constexpr char kMessageDisplayName[] = "Outgoing Message";

// Failures of the reply reader and the connection.
inline constexpr char kNoReplyWithin[] = "No reply from server within ";  // + seconds + " seconds"
inline constexpr char kServerNotReading[] = "Server stopped accepting data for ";  // + seconds + " seconds"
inline constexpr char kReplyTooLong[] = "Reply from server too long";
inline constexpr char kReplyNotEnded[] = "Reply from server not ended by CR LF";
inline constexpr char kClosedByServer[] = "Connection closed by server";
inline constexpr char kConnectionLost[] = "Connection to server lost";  // + " (" + reason + ")"
inline constexpr char kLineBreakIn[] = "Line break not allowed in ";   // + "\"Field\""

// The SMTP reply codes the dialogue expects.
inline constexpr char kCodeReady[] = "220";
inline constexpr char kCodeNotAvailable[] = "421";
inline constexpr char kCodeOk[] = "250";
inline constexpr char kCodeStartInput[] = "354";
inline constexpr char kCodeClosing[] = "221";

}  // namespace ll
