// Google stand-in for the sign-in tests: a real OAuth 2.0 / OpenID Connect
// server (oauth2-mock-server) on 127.0.0.1 with Google's paths, plus a small
// control server that sets the userinfo claims and the faults, records what
// each endpoint received, and plays the browser on request.
// Prints one JSON line {"issuer": ..., "control": ...} once both listen.
import http from 'node:http';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const require = createRequire(join(root, '.deps', 'node', 'package.json'));
const { OAuth2Server } = await import(pathToFileURL(require.resolve('oauth2-mock-server')).href);

const server = new OAuth2Server(undefined, undefined, {
  endpoints: { authorize: '/o/oauth2/v2/auth', token: '/token', userinfo: '/v1/userinfo' },
});
await server.issuer.keys.generate('RS256');

const defaults = () => ({
  claims: { email: 'marie.curie@example.com', name: 'Marie Curie', picture: 'https://example.com/marie.png' },
  // callback faults: 'access_denied' | 'state-case' | 'no-code'
  callback: null,
  // token faults: { grant: 'authorization_code' | 'refresh_token' | 'any', status, body }
  tokenError: null,
});
let config = defaults();
let records;
const resetRecords = () => {
  records = { authorize: [], callbacks: [], token: [], tokenReplies: [], userinfo: [], browser: [] };
};
resetRecords();
const issuedAccess = new Set();

const swapCase = (s) => [...s].map((c) => (c === c.toLowerCase() ? c.toUpperCase() : c.toLowerCase())).join('');

server.service.on('beforeAuthorizeRedirect', (redirect, req) => {
  records.authorize.push({ url: req.originalUrl || req.url });
  const p = redirect.url.searchParams;
  if (config.callback === 'access_denied') {
    p.delete('code');
    p.set('error', 'access_denied');
  } else if (config.callback === 'no-code') {
    p.delete('code');
  } else if (config.callback === 'state-case' && p.get('state')) {
    p.set('state', swapCase(p.get('state')));
  }
  records.callbacks.push({ url: redirect.url.href, code: p.get('code') });
});

server.service.on('beforeResponse', (resp, req) => {
  const body = { ...req.body };
  records.token.push({ body, keys: Object.keys(req.body), contentType: req.headers['content-type'] || '' });
  const e = config.tokenError;
  if (e && (e.grant === 'any' || e.grant === body.grant_type)) {
    resp.statusCode = e.status || 400;
    resp.body = e.body || { error: 'invalid_grant' };
  } else if (resp.body && resp.body.access_token) {
    issuedAccess.add(resp.body.access_token);
  }
  records.tokenReplies.push({ status: resp.statusCode, body: resp.body });
});

server.service.on('beforeUserinfo', (resp, req) => {
  const auth = req.headers.authorization || '';
  records.userinfo.push({ authorization: auth });
  const token = auth.startsWith('Bearer ') ? auth.slice(7) : '';
  if (!issuedAccess.has(token)) {
    resp.statusCode = 401;
    resp.body = { error: 'invalid_token' };
    return;
  }
  resp.body = { sub: 'johndoe', ...config.claims };
});

await server.start(0, '127.0.0.1');
const issuer = `http://127.0.0.1:${server.address().port}`;

// Follows an address the way a browser does: the authorization endpoint
// answers with a redirect to the loopback callback, which is fetched next.
async function browse(url) {
  const entry = { start: url };
  records.browser.push(entry);
  try {
    let current = url;
    for (let hop = 0; hop < 5; hop++) {
      const res = await fetch(current, { redirect: 'manual' });
      const location = res.headers.get('location');
      if (res.status >= 300 && res.status < 400 && location) {
        current = new URL(location, current).href;
        continue;
      }
      entry.final = current;
      entry.status = res.status;
      entry.contentType = res.headers.get('content-type') || '';
      entry.body = await res.text();
      return;
    }
    entry.error = 'too many redirects';
  } catch (err) {
    entry.error = String(err && err.message ? err.message : err);
  }
}

const readBody = (req) => new Promise((resolve) => {
  let data = '';
  req.on('data', (c) => { data += c; });
  req.on('end', () => resolve(data));
});

const control = http.createServer(async (req, res) => {
  const send = (status, obj) => {
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(JSON.stringify(obj === undefined ? {} : obj));
  };
  const text = await readBody(req);
  const body = text ? JSON.parse(text) : {};
  if (req.method === 'POST' && req.url === '/reset') {
    config = defaults();
    resetRecords();
    return send(200);
  }
  if (req.method === 'POST' && req.url === '/config') {
    config = { ...config, ...body };
    return send(200, config);
  }
  if (req.method === 'GET' && req.url === '/records') return send(200, records);
  if (req.method === 'POST' && req.url === '/browse') {
    // Answer first: the caller is blocked on its listener until the callback arrives.
    send(202);
    setTimeout(() => { browse(body.url); }, 50);
    return undefined;
  }
  return send(404, { error: 'unknown' });
});
await new Promise((resolve) => control.listen(0, '127.0.0.1', resolve));

process.stdout.write(JSON.stringify({ issuer, control: `http://127.0.0.1:${control.address().port}` }) + '\n');

const stop = async () => {
  control.close();
  try { await server.stop(); } catch { /* already stopped */ }
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
// Ends with its parent: stdin closes when the test process goes away.
process.stdin.on('end', stop);
process.stdin.resume();
