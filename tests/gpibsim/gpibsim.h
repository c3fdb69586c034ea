/* The simulated multimeter's GPIB library (libgpibsim.so): the NI-488.2 style
 * calls the program binds by name, answering the supply-current exchange with
 * a scripted reply, and these controls for the tests (looked up by name in
 * the same loaded copy). Built twice: with the per-thread registration calls
 * (libgpibsim.so) and without them, status from the per-thread queries
 * (libgpibsim_plain.so). */
#ifndef SKYTALLY_GPIBSIM_H
#define SKYTALLY_GPIBSIM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets the script, the observer and the registration. */
void gpibsim_reset(void);
/* Told of every library call as text: "Send(0,22,\"CONF:CURR:DC 500MA\",18,1)". */
void gpibsim_set_observer(void (*observer)(void* ctx, const char* call), void* ctx);
/* What the meter answers to its measurement query; NULL: it does not answer
 * (the read times out with ERR, TIMO and EABO and leaves the buffer alone). */
void gpibsim_set_reply(const char* reply);
/* The results of the next registrations, in order (0 after they are used up). */
void gpibsim_push_register_result(int result);
/* The status word and error the library reports after each call that goes
 * through (a real library keeps ERR clear on success). */
void gpibsim_set_status(int ibsta, int iberr);
/* The meter's primary address (22 at start); -1: switched off. Send and
 * Receive to an address where no meter listens fail with ERR and ENOL. */
void gpibsim_set_meter_address(int address);

#ifdef __cplusplus
}
#endif

#endif
