#pragma once
// The network client classes of the script: their members and the library
// module that gives them their parent classes.

namespace kestro::api {

class Members;

// Adds the client classes' parents (empty classes down to TComponent or
// TPersistent) to every engine, so that inherited members reach the clients.
void installNetClientModule();

void headerListMembers(Members& c);
void authenticationMembers(Members& c);
void requestHeaderInfoMembers(Members& c);
void httpRequestMembers(Members& c);
void httpMembers(Members& c);
void sslHandlerMembers(Members& c);

void smtpMembers(Members& c);
void pop3Members(Members& c);
void emailAddressListMembers(Members& c);
void messageMembers(Members& c);
void messagePartsMembers(Members& c);
void attachmentMembers(Members& c);
void textMembers(Members& c);
void attachmentFileMembers(Members& c);

void ftpMembers(Members& c);
void snmpMembers(Members& c);
void snmpInfoMembers(Members& c);

} // namespace kestro::api
