// The program's identity as the page sees it. identity.json is the one source: CMake reads the
// same file for the C++ side (the generated identity.hpp), and checks package.json's version
// against it.
import identity from '../identity.json';

export const APP_NAME: string = identity.name;
/** The reverse-domain application id (the desktop entry, the data folders). */
export const APP_ID: string = identity.id;
export const VERSION: string = identity.version;
/** The scheme the host serves the page on, and the page's origin there. */
export const PAGE_SCHEME: string = identity.pageScheme;
export const PAGE_ORIGIN = `${PAGE_SCHEME}://localhost`;
/** Where a development build loads the page from instead (`npm run dev`). */
export const DEV_SERVER_PORT: number = identity.devServerPort;
export const DEV_SERVER_ORIGIN = `http://localhost:${DEV_SERVER_PORT}`;
