// A loopback peer for requests that must follow no redirect: every request to
// the redirector, at /<status>/..., gets that status and a Location on the
// catcher, which records whatever reaches it. GET /records on the redirector
// returns what the catcher got. Prints one JSON line {"redirector": ...} once
// both listen; ends when its standard input closes.
import http from 'node:http';

const caught = [];
const readBody = (req) => new Promise((resolve) => {
  let data = '';
  req.on('data', (c) => { data += c; });
  req.on('end', () => resolve(data));
});

const catcher = http.createServer(async (req, res) => {
  const body = await readBody(req);
  caught.push({ method: req.method, url: req.url, authorization: req.headers.authorization || '', body });
  res.writeHead(200, { 'content-type': 'application/json' });
  res.end(JSON.stringify({ access_token: 'caught-token', email: 'caught@example.com' }));
});
await new Promise((resolve) => catcher.listen(0, '127.0.0.1', resolve));
const target = `http://127.0.0.1:${catcher.address().port}/caught`;

const redirector = http.createServer(async (req, res) => {
  await readBody(req);
  if (req.method === 'GET' && req.url === '/records') {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(caught));
    return;
  }
  const status = Number((req.url.split('/')[1]) || '302');
  res.writeHead(status, { location: target, 'content-type': 'application/json' });
  res.end('{}');
});
await new Promise((resolve) => redirector.listen(0, '127.0.0.1', resolve));

process.stdout.write(JSON.stringify({ redirector: `http://127.0.0.1:${redirector.address().port}` }) + '\n');
const stop = () => { catcher.close(); redirector.close(); process.exit(0); };
process.on('SIGTERM', stop);
process.stdin.on('end', stop);
process.stdin.resume();
